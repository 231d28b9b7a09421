// The worksheet scanner against expat: on every document it accepts it must
// report exactly expat's calls, in any chunking; whatever it does not accept
// goes to expat, so a workbook reads the same either way.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <random>

#include "xml_events.h"
#include "same_sheets.h"
#include "package.h"
#include "sheet/error.h"
#include "sheet/xlsx_internal.h"
#include "tests/support/build_paths.h"

using namespace velmora::sheet;
using namespace velmora::sheet::test;

namespace {

// Joins the build's fixtures directory and a file name into a path.
std::string Fixture(const std::string& name) { return std::string(velmora::test::paths::fixtures) + "/" + name; }

// Reads the whole file in binary mode. If the file cannot be opened, the stream fails at once and
// the result is an empty string rather than an exception.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writes the parts as a package into a temporary directory and reads the bytes back, so every
// workbook test can hand the reader an in-memory buffer.
std::string ZipBytes(const Parts& parts) {
    TempDir dir;
    WriteZip(dir.file("libro.xlsx"), parts);
    return ReadFile(dir.file("libro.xlsx"));
}

// Chunk sizes for feeding a document. 1 splits every tag, entity and UTF-8 sequence byte by byte.
// The primes put the cuts at shifting places. 4096 and 1 << 20 hand these short documents over in
// a single call.
const size_t kChunks[] = {1, 2, 3, 5, 7, 16, 61, 4096, 1 << 20};
// Room before a lent chunk: none (every unfinished piece is copied), some, plenty.
const size_t kRooms[] = {0, 3, 64};

// Documents the scanner takes: each must give expat's calls.
const char* const kAccepted[] = {
    "<a/>",
    "<a></a>",
    "  \n<a>\n</a>\n  ",
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet><c r=\"A1\"><v>1</v></c></worksheet>",
    "<?xml version='1.0'?><a/>",
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><a/>",
    "\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>",
    "\xEF\xBB\xBF<a/>",
    "<x:c x:r='A1' t = \"s\"  s\n=\n'3'><x:v>5</x:v></x:c>",
    "<c a=\"&lt;&gt;&amp;&quot;&apos;\" b='&#65;&#x42;&#x10FFFF;&#233;&#10;&#13;&#9;'/>",
    "<c a=\"x\ty\nz\r\nw\rv\" b='\"' c=\"'\" d=\"a>b\"/>",
    "<t>a &amp; b &lt;c&gt; &#x41;&#0066;&#x1F600; ]] ] >x</t>",
    "<t>l\r\nm\rn\n\ro\r</t>",
    "<t>ñandú camión € 𝄞 \xEF\xBF\xBD</t>",
    "<t><![CDATA[<no> & ]] tags\r\n]]>after</t>",
    "<!-- before --><a><!-- inside - with dashes -->x<!---->y</a><!-- after -->",
    "<a><b><c/><d x=\"1\"></d></b></a>",
    "<is xml:space=\"preserve\"><r><t xml:space=\"preserve\"> a </t></r></is>",
    "<a\n\tb=\"1\"\r\n/>",
    "<a></a >",
    "<A.b-c_d:E.f-1 g.h-i_j:K='1'></A.b-c_d:E.f-1>",
    // Plain tags and text-only elements, the shapes taken in one pass, and their near misses.
    "<row r=\"1\" spans=\"1:3\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v></v></c><c r=\"C1\"/></row>",
    "<v>12</v>",
    "<a><v>1</v ><v>a&amp;b</v><v>a]b</v><v>l\r\nm</v><v>ñ</v><v>x<!--c--></v><v>&#65;</v></a>",
    "<a><b>x<b>y</b></b><c>t</c><c d=\"1\">t</c></a>",
    "<a abcdefghij=\"1\" abcdefghik=\"2\" abcdefghijklmnopq=\"3\" abcdefghijklmnopr=\"4\" ab=\"5\" ac=\"6\"/>",
    "<abcdefghijklmnopqrstu><abcdefghi>1</abcdefghi><abcd>2</abcd></abcdefghijklmnopqrstu>",
};

// Expat must accept each document first, since its calls are the expected answer. The scanner must
// then give the same list in plain chunks and, for each room, in lent chunks. ASSERT stops at a
// refusal, because comparing lists after one would be meaningless.
TEST(Scanner, GivesExpatsCallsInAnyChunking) {
    for (const char* xml : kAccepted) {
        CallList expected;
        ASSERT_TRUE(ExpatCalls(xml, expected)) << xml;
        for (size_t chunk : kChunks) {
            CallList got;
            std::string why;
            ASSERT_TRUE(ScannerCalls(xml, chunk, got, &why)) << xml << " chunk " << chunk << ": " << why;
            EXPECT_EQ(got, expected) << xml << " chunk " << chunk;
            for (size_t room : kRooms) {
                // got is replaced by the move inside ScannerCallsLent, so the list from the plain
                // run does not leak into this comparison.
                ASSERT_TRUE(ScannerCallsLent(xml, chunk, room, got, &why)) << xml << " lent " << chunk << "/" << room << ": " << why;
                EXPECT_EQ(got, expected) << xml << " lent " << chunk << "/" << room;
            }
        }
    }
}

// Malformed documents: the scanner must give up on every one of them.
const char* const kMalformed[] = {
    "",
    "   ",
    "<a>",
    "<a></b>",
    "<a/><b/>",
    "text<a/>",
    "<a/>text",
    "<a b=\"1\" b=\"2\"/>",
    "<a b=\"1\"c=\"2\"/>",
    "<a b=1/>",
    "<a b=\"<\"/>",
    "<a b=\"&foo;\"/>",
    "<a>&foo;</a>",
    "<a>&#0;</a>",
    "<a>&#1;</a>",
    "<a>&#xD800;</a>",
    "<a>&#xFFFE;</a>",
    "<a>&#x110000;</a>",
    "<a>&#X41;</a>",
    "<a>&#;</a>",
    "<a>&amp</a>",
    "<a>]]></a>",
    "<a>\x01</a>",
    std::string("<a>\0</a>", 8).c_str(),  // cut at the NUL: unfinished
    "<a>\xC0\x80</a>",
    "<a>\xED\xA0\x80</a>",
    "<a>\xEF\xBF\xBE</a>",
    "<a>\xF4\x90\x80\x80</a>",
    "<a>\xC3</a>",
    "<a>\x80</a>",
    "<a><!-- a -- b --></a>",
    "<a><!-- a ---></a>",
    "<![CDATA[x]]><a/>",
    "<a><![CDATA[x]></a>",
    "<a/ >",
    "< a/>",
    "<1a/>",
    " <?xml version=\"1.0\"?><a/>",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?xml version=\"1.0\"?><a/>",
    "</a>",
    "<a></a></a>",
    "<a b=\"1\" c=\"2\" b=\"3\"/>",
    "<a abcdefghijklmnopq=\"1\" abcdefghijklmnopq=\"2\"/>",
    "<a><v>1</w></a>",
    "<a><v>1</v",
    "<v>1</v><v>2</v>",
    "<ab></ac>",
    "<abcd></abce>",
    "<abcdefghij></abcdefghik>",
    "<abcdefghijklmnopqrstu></abcdefghijklmnopqrstv>",
};

// Well-formed, but left to expat: the scanner gives up, expat reads them.
const char* const kLeftToExpat[] = {
    "<?xml-stylesheet href=\"a\"?><a/>",
    "<a><?pi data?></a>",
    "<ñ/>",
    "<a b:c:d=\"1\"/>",
    "<a:/>",
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
    "<a>&#X41;</a>",
};

// Expat must refuse each malformed document too, which shows the entry is malformed and not merely
// unusual. The scanner must refuse it in every chunking, both plain and lent.
TEST(Scanner, GivesUpOnMalformedAndUnusualXml) {
    for (const char* xml : kMalformed) {
        CallList ignored;
        EXPECT_FALSE(ExpatCalls(xml, ignored)) << "expat takes " << xml;
        for (size_t chunk : kChunks) {
            EXPECT_FALSE(ScannerCalls(xml, chunk, ignored)) << xml << " chunk " << chunk;
            for (size_t room : kRooms) EXPECT_FALSE(ScannerCallsLent(xml, chunk, room, ignored)) << xml << " lent " << chunk << "/" << room;
        }
    }
    // These are well formed, so expat's result is not checked here. Only the scanner's refusal in
    // plain chunks is required.
    for (const char* xml : kLeftToExpat) {
        CallList ignored;
        ExpatCalls(xml, ignored);
        for (size_t chunk : kChunks) EXPECT_FALSE(ScannerCalls(xml, chunk, ignored)) << xml << " chunk " << chunk;
    }
}

// The attribute value is twice kMaxPending bytes, so one tag cannot fit the scanner's pending
// limit, either in 64 KiB plain chunks or lent with 64 bytes of room.
TEST(Scanner, LongTagsAreLeftToExpat) {
    std::string xml = "<a b=\"" + std::string(2 * XmlScanner::kMaxPending, 'x') + "\"/>";
    CallList ignored;
    EXPECT_FALSE(ScannerCalls(xml, 65536, ignored));
    EXPECT_FALSE(ScannerCallsLent(xml, 65536, 64, ignored));
    std::string many = "<a";
    // The loop runs from 0 to kMaxAttributes inclusive, so the tag carries one attribute more than
    // the bound.
    for (size_t i = 0; i <= XmlScanner::kMaxAttributes; ++i) many += " a" + std::to_string(i) + "=\"1\"";
    EXPECT_FALSE(ScannerCalls(many + "/>", 4096, ignored));
}

// Whole workbooks: the reader with its scanner, the scanner alone and expat
// alone give the same cells.
const std::string kStyles =
    "<styleSheet><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
    "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"4\"/></cellXfs>"
    "</styleSheet>";
// Three shared strings with indices 0 to 2. The third is two rich runs, "tr" and "es", which must
// read as one text.
const std::string kShared = "<sst><si><t>uno</t></si><si><t>dos</t></si><si><r><t>tr</t></r><r><t>es</t></r></si></sst>";

// The automatic reader must always match expat. The scanner alone is tried only when
// scannerTakesIt is true. A SheetError from it is turned into a test failure so that it does not
// abort the test. SheetDifference gives an empty string when the two readings agree.
void ExpectSameReadings(const std::string& zip, const std::string& what, bool scannerTakesIt = true) {
    SheetCells expat = ReadXlsxMemoryWith(zip.data(), zip.size(), {}, SheetParser::Expat);
    SheetCells automatic = ReadXlsxMemoryWith(zip.data(), zip.size(), {}, SheetParser::Automatic);
    EXPECT_EQ(SheetDifference(automatic, expat), "") << what;
    if (!scannerTakesIt) return;
    try {
        SheetCells scanner = ReadXlsxMemoryWith(zip.data(), zip.size(), {}, SheetParser::Scanner);
        EXPECT_EQ(SheetDifference(scanner, expat), "") << what;
    } catch (const SheetError& e) {
        ADD_FAILURE() << what << ": " << e.what();
    }
}

// Each fixture is read by expat and must hold more than 20 cells, so the comparison that follows
// cannot pass on a nearly empty reading.
TEST(ScannerWorkbook, FixturesReadTheSameAsWithExpat) {
    for (const char* name : {"sample.xlsx", "sample1904.xlsx"}) {
        std::string zip = ReadFile(Fixture(name));
        SheetCells expat = ReadXlsxMemoryWith(zip.data(), zip.size(), {}, SheetParser::Expat);
        EXPECT_GT(expat.cellCount(), 20u) << name;
        ExpectSameReadings(zip, name);
    }
}

// A sheet as varied as writers make them: prefixes, either quote, attributes
// in any order, extra attributes, line ends, comments, entities, inline and
// rich text, formulas, CDATA, cells without a reference, self-closing cells.
std::string RandomSheet(std::mt19937& rng, int rows, int columns) {
    // Draws a number in [0, n) by modulo. pick(3) == 0 therefore happens about one time in three.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // These three choices hold for the whole document: a prefix on every tag one time in three, a
    // single quote character, and one line end (possibly none).
    const std::string px = pick(3) == 0 ? "x:" : "";
    const char q = pick(2) ? '"' : '\'';
    const std::string nl = pick(3) == 0 ? "\r\n" : pick(2) ? "\n" : "";
    // One attribute in eight gets spaces around its '='.
    auto att = [&](const std::string& name, const std::string& value) {
        return " " + name + (pick(8) == 0 ? " = " : "=") + q + value + q;
    };
    auto tag = [&](const std::string& name) { return px + name; };
    const char* texts[] = {"hola", " con espacios ", "a &amp; b", "&lt;x&gt;", "&#233;&#xF1;", "ñandú €",
                           "línea\r\notra", "tab\there", "]] ] >", "", "&quot;&apos;", "𝄞"};
    std::string xml = pick(2) ? "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>" + nl : "";
    // The namespace is bound to the x prefix when tags carry it, and is the default namespace
    // otherwise.
    xml += "<" + tag("worksheet") + " xmlns" + (px.empty() ? "" : ":x") + "=\"" + kMain + "\">" + nl;
    // The dimension runs from A1 to the last column and the row count. ColumnLetters is given
    // zero-based indices here, as it is for each cell c below.
    xml += "<" + tag("dimension") + att("ref", "A1:" + ColumnLetters(static_cast<uint32_t>(columns - 1)) + std::to_string(rows)) + "/>";
    xml += "<" + tag("sheetViews") + "><" + tag("sheetView") + att("workbookViewId", "0") + "/></" + tag("sheetViews") + ">" + nl;
    xml += "<" + tag("sheetData") + ">" + nl;
    for (int r = 1; r <= rows; ++r) {
        // One row in ten is left out, which leaves a gap in the row numbers.
        if (pick(10) == 0) continue;
        // One row in six has no r attribute, and half of the rows carry spans.
        xml += "<" + tag("row") + (pick(6) ? att("r", std::to_string(r)) : "") + (pick(2) ? att("spans", "1:9") : "") + ">";
        // Tells whether the cell just written had a reference. It starts true so that the first
        // column may be skipped.
        bool referenced = true;
        for (int c = 0; c < columns; ++c) {
            // A column is skipped only after a cell that carried a reference, never right after
            // one without.
            if (pick(6) == 0 && referenced) continue;  // a gap needs references after it
            // A comment between cells, one time in fifteen.
            if (pick(15) == 0) xml += "<!-- nota " + std::to_string(c) + " -->";
            std::vector<std::string> atts;
            // Seven cells in eight carry a reference.
            referenced = pick(8) != 0;
            if (referenced) {
                std::string ref = ColumnLetters(static_cast<uint32_t>(c)) + std::to_string(r);
                // Or-ing 0x20 lowers an ASCII capital, so "B3" becomes "b3" one time in ten.
                if (pick(10) == 0) ref[0] = static_cast<char>(ref[0] | 0x20);
                atts.push_back(att("r", ref));
            } else if (c > 0 && atts.empty()) {
                // without a reference the cell takes the next column: keep it so
            }
            // An empty body is left for case 8, which may become a self-closing cell below.
            std::string body;
            // Eleven cell shapes are chosen at random: integers, exponent numbers, shared indices,
            // inline and rich text, booleans, errors, string formulas, styled serials, empty
            // styled cells, formulas, and typed dates.
            switch (pick(11)) {
                // An integer from -5000 to 94999.
                case 0: body = "<" + tag("v") + ">" + std::to_string(pick(100000) - 5000) + "</" + tag("v") + ">"; break;
                // A decimal with an exponent, for example "12.345E-7". The fraction is not
                // zero-padded, and the exponent runs from -20 to 19.
                case 1: body = "<" + tag("v") + ">" + std::to_string(pick(1000)) + "." + std::to_string(pick(1000)) + "E" + std::to_string(pick(40) - 20) + "</" + tag("v") + ">"; break;
                // A shared index from 0 to 2, always within the three items of kShared.
                case 2: atts.push_back(att("t", "s")); body = "<" + tag("v") + ">" + std::to_string(pick(3)) + "</" + tag("v") + ">"; break;
                case 3:
                    atts.push_back(att("t", "inlineStr"));
                    // texts has twelve entries, so pick(12) covers all of them, the empty one
                    // included.
                    body = "<" + tag("is") + "><" + tag("t") + (pick(2) ? att("xml:space", "preserve") : "") + ">" + texts[pick(12)] + "</" + tag("t") + ">";
                    if (pick(3) == 0) body += "<" + tag("r") + "><" + tag("rPr") + "><" + tag("b") + "/></" + tag("rPr") + "><" + tag("t") + ">" + texts[pick(12)] + "</" + tag("t") + "></" + tag("r") + ">";
                    if (pick(4) == 0) body += "<" + tag("rPh") + att("sb", "0") + "><" + tag("t") + ">fon</" + tag("t") + "></" + tag("rPh") + ">";
                    // CDATA carrying '<', '&' and a CRLF, which is normalized like any other text.
                    if (pick(5) == 0) body += "<" + tag("r") + "><" + tag("t") + "><![CDATA[<dato> & \r\n más]]></" + tag("t") + "></" + tag("r") + ">";
                    body += "</" + tag("is") + ">";
                    break;
                case 4: atts.push_back(att("t", "b")); body = "<" + tag("v") + ">" + std::to_string(pick(2)) + "</" + tag("v") + ">"; break;
                case 5: atts.push_back(att("t", "e")); body = "<" + tag("v") + ">#N/A</" + tag("v") + ">"; break;
                case 6:
                    atts.push_back(att("t", "str"));
                    body = "<" + tag("f") + ">\"a\"&amp;\"b\"</" + tag("f") + "><" + tag("v") + ">" + texts[pick(12)] + "</" + tag("v") + ">";
                    break;
                case 7:
                    // Styles 1 and 2 are the cellXfs with numFmtId 14 and 164 in kStyles. The
                    // serial runs from 40000 to 48999, half of the time with ".5".
                    atts.push_back(att("s", std::to_string(1 + pick(2))));
                    body = "<" + tag("v") + ">" + std::to_string(40000 + pick(9000)) + (pick(2) ? ".5" : "") + "</" + tag("v") + ">";
                    break;
                // Style 3 (numFmtId 4) with no value.
                case 8: atts.push_back(att("s", "3")); break;  // formatted, empty
                case 9: body = "<" + tag("f") + ">SUM(A1:A2)</" + tag("f") + ">" + (pick(2) ? "<" + tag("v") + "> 3 </" + tag("v") + ">" : ""); break;
                // A text such as "2024-05-17T00:00:00": months 1 to 9 behind a written "0", days
                // 10 to 19.
                default: atts.push_back(att("t", "d")); body = "<" + tag("v") + ">2024-0" + std::to_string(1 + pick(9)) + "-1" + std::to_string(pick(10)) + "T00:00:00</" + tag("v") + ">"; break;
            }
            // An extra attribute on one cell in four.
            if (pick(4) == 0) atts.push_back(att("cm", "1"));
            // Shuffled with the same rng, so attribute order varies and stays reproducible from
            // the seed.
            std::shuffle(atts.begin(), atts.end(), rng);
            std::string open = "<" + tag("c");
            for (const auto& a : atts) open += a;
            // A cell with no body self-closes half the time, with or without a space before "/>".
            if (body.empty() && pick(2)) xml += open + (pick(2) ? " />" : "/>");
            else xml += open + ">" + body + "</" + tag("c") + (pick(10) == 0 ? " >" : ">");
            if (pick(20) == 0) xml += nl;
        }
        xml += "</" + tag("row") + ">" + nl;
    }
    // Elements after sheetData, so parsing continues past the cells.
    xml += "</" + tag("sheetData") + ">" + nl + "<" + tag("pageMargins") + att("left", "0.7") + "/>";
    // A foreign prefix declared on its own element, inside extLst.
    xml += "<" + tag("extLst") + "><" + tag("ext") + att("uri", "{78C0D931}") + "><x14:sparklineGroups xmlns:x14=\"u\"/></" + tag("ext") + "></" + tag("extLst") + ">";
    xml += "</" + tag("worksheet") + ">" + nl;
    return xml;
}

// A random sheet packed with the fixed shared strings and styles, so the shared indices and style
// indices it uses resolve.
std::string RandomWorkbook(std::mt19937& rng, int rows, int columns) {
    XlsxParts parts;
    parts.sheet = RandomSheet(rng, rows, columns);
    parts.sharedStrings = kShared;
    parts.styles = kStyles;
    return ZipBytes(MakeXlsx(parts));
}

// Every number a cell holds is the double nearest to its text, as from_chars reads it,
// whether the reader takes the text by its short way or the long one.
TEST(ReadingNumbers, EveryNumberTextGivesTheNearestDouble) {
    // The hand-picked texts cover these cases: 16 digits, 2^53 + 1 (which has to round), leading
    // zeros, a lone dot on either side, a '+' sign, surrounding spaces, exponents, and a value
    // that is not exact in binary.
    std::vector<std::string> texts = {"0", "-0", "0.1", "2.25", "-1.5", "123456789012345", "1234567890123456",
                                      "0.000000000000001", "9007199254740993", "999999999999999.9", "00012.500",
                                      "1.", ".5", "+3.5", " 7 ", "1e3", "-2.5E-3", "4.35", "0.30000000000000004"};
    // A fixed seed, so the same 3000 texts are made on every run.
    std::mt19937_64 rng(314159);
    for (int i = 0; i < 3000; ++i) {
        std::string digits;
        // One to eighteen random digits.
        for (int n = 1 + static_cast<int>(rng() % 18); n > 0; --n) digits += static_cast<char>('0' + rng() % 10);
        if (rng() % 2) digits.insert(rng() % (digits.size() + 1), ".");
        // A dot at either end gets a 0 beside it: ".12" becomes "0.12" and "5." becomes "5.0". A
        // lone "." cannot occur, because there is at least one digit.
        if (digits.front() == '.' || digits.back() == '.') digits.insert(digits.front() == '.' ? 0 : digits.size(), "0");
        // One text in three is negative.
        texts.push_back((rng() % 3 == 0 ? "-" : "") + digits);
    }
    std::string rows;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string row = std::to_string(i + 1);
        // One cell per row, in column A of row i + 1, so cells()[i] belongs to texts[i].
        rows += "<row r=\"" + row + "\"><c r=\"A" + row + "\"><v>" + texts[i] + "</v></c></row>";
    }
    XlsxParts parts;
    parts.sheet = SheetXml(rows);
    const std::string zip = ZipBytes(MakeXlsx(parts));
    // Read with the scanner alone, so its number reading is not replaced by expat's.
    const SheetCells sheet = ReadXlsxMemoryWith(zip.data(), zip.size(), {}, SheetParser::Scanner);
    ASSERT_EQ(sheet.cells().size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string_view v = texts[i];
        while (v.front() == ' ') v.remove_prefix(1);
        while (v.back() == ' ') v.remove_suffix(1);
        // from_chars takes neither leading spaces nor a '+', so both are dropped before it
        // computes the expected value. The reader's value must still match.
        if (v.front() == '+') v.remove_prefix(1);
        double expected = 0;
        // from_chars with the default general format rounds to the nearest double.
        std::from_chars(v.data(), v.data() + v.size(), expected);
        const double got = sheet.cells()[i].number;
        // memcmp compares bit patterns. This way "-0" must give negative zero, which EXPECT_EQ on
        // doubles would count as equal to 0.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << texts[i] << ": " << got << " against " << expected;
    }
}

TEST(ScannerWorkbook, RandomSheetsReadTheSameAsWithExpat) {
    // Small sheets cycle through 1 to 7 rows and 1 to 5 columns.
    std::mt19937 rng(20240613);
    for (int i = 0; i < 40; ++i) ExpectSameReadings(RandomWorkbook(rng, 1 + i % 7, 1 + i % 5), "small " + std::to_string(i));
    // Large enough that tags, references, line ends and UTF-8 fall across
    // the 256 KiB chunks the package hands on.
    for (int i = 0; i < 3; ++i) ExpectSameReadings(RandomWorkbook(rng, 2500, 30), "large " + std::to_string(i));
}

// Broken sheets: the reader gives exactly what expat alone gives, cells or
// the failure text with its line.
TEST(ScannerWorkbook, BrokenSheetsFailAsWithExpat) {
    // Bytes that break markup, entities or encoding: NUL, a control byte, a lone continuation byte
    // 0x80, the unfinished lead byte 0xC3, and 0xFF, which never occurs in UTF-8.
    std::mt19937 rng(7);
    const char bytes[] = {'<', '>', '&', '"', '\'', '/', ']', '\r', '\n', ' ', '=', ';', '#', 'x', '\0', '\x01', '\x80', '\xC3', '\xFF'};
    int broken = 0;
    for (int i = 0; i < 300; ++i) {
        std::string sheet = RandomSheet(rng, 3 + i % 5, 4);
        // One to three damages: erase 1 to 3 bytes, insert a byte, overwrite a byte, or cut the
        // text.
        for (int m = 1 + static_cast<int>(rng() % 3); m > 0; --m) {
            size_t at = rng() % (sheet.size() + 1);
            switch (rng() % 4) {
                case 0: sheet.erase(at, 1 + rng() % 3); break;
                // at may equal the size, and then the byte is appended.
                case 1: sheet.insert(sheet.begin() + static_cast<long>(at), bytes[rng() % sizeof bytes]); break;
                // Overwriting is done only when at falls inside the text.
                case 2: if (at < sheet.size()) sheet[at] = bytes[rng() % sizeof bytes]; break;
                default: sheet.resize(at); break;
            }
        }
        XlsxParts parts;
        parts.sheet = sheet;
        parts.sharedStrings = kShared;
        parts.styles = kStyles;
        std::string zip = ZipBytes(MakeXlsx(parts));
        std::string expatError, automaticError;
        std::optional<SheetCells> expat, automatic;
        // Each reading is caught on its own. The error text stays empty when the reading succeeds.
        try { expat = ReadXlsxMemoryWith(zip.data(), zip.size(), {}, SheetParser::Expat); }
        catch (const SheetError& e) { expatError = e.what(); }
        try { automatic = ReadXlsxMemoryWith(zip.data(), zip.size(), {}, SheetParser::Automatic); }
        catch (const SheetError& e) { automaticError = e.what(); }
        EXPECT_TRUE(SameFailure(automaticError, expatError)) << automaticError << "\n" << expatError << "\n" << sheet;
        // ASSERT, because *automatic is dereferenced just below.
        ASSERT_EQ(expat.has_value(), automatic.has_value()) << sheet;
        if (expat) EXPECT_EQ(SheetDifference(*automatic, *expat), "") << sheet;
        else ++broken;
        // The scanner alone may refuse anything, and its SheetError is ignored. Whatever it does
        // read, expat must also read, giving the same cells.
        try {
            SheetCells scanner = ReadXlsxMemoryWith(zip.data(), zip.size(), {}, SheetParser::Scanner);
            ASSERT_TRUE(expat.has_value()) << "the scanner took what expat refuses: " << sheet;
            EXPECT_EQ(SheetDifference(scanner, *expat), "") << sheet;
        } catch (const SheetError&) {
        }
    }
    // More than 100 of the 300 sheets must actually fail, so the failure paths are really
    // exercised.
    EXPECT_GT(broken, 100);
}

TEST(ScannerWorkbook, UnusualXmlIsReadByExpat) {
    // A processing instruction and a non-ASCII element: well formed, left to expat.
    for (const std::string extra : {"<?mso-application progid=\"Excel.Sheet\"?>", "<ñ/>"}) {
        XlsxParts parts;
        // The extra markup sits between A1 and B1 of the same row.
        parts.sheet = SheetXml("<row r=\"1\"><c r=\"A1\"><v>12</v></c>" + extra + "<c r=\"B1\" t=\"inlineStr\"><is><t>x</t></is></c></row>");
        std::string zip = ZipBytes(MakeXlsx(parts));
        // The scanner alone refuses, yet the default reading still gives both cells of row 1
        // (columns 0 and 1).
        EXPECT_THROW(ReadXlsxMemoryWith(zip.data(), zip.size(), {}, SheetParser::Scanner), SheetError) << extra;
        SheetCells sheet = ReadXlsxMemory(zip.data(), zip.size());
        EXPECT_EQ(sheet.cellText(1, 0, Regional::from(".", "dd/MM/yyyy")), "12") << extra;
        EXPECT_EQ(sheet.cellText(1, 1, Regional::from(".", "dd/MM/yyyy")), "x") << extra;
        // false, since the scanner refuses this part.
        ExpectSameReadings(zip, extra, false);
    }
}

TEST(ScannerWorkbook, SharedStringsReadTheSameAsWithExpat) {
    const std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                             "<c r=\"C1\" t=\"s\"><v>2</v></c></row>";
    // Prefixed tags, a single-quoted count, CRLF in preserved text, rich runs with properties, a
    // phonetic run and CDATA, all in a part the scanner takes.
    const std::string scanned =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<x:sst xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count='3'>"
        "<x:si><x:t xml:space=\"preserve\"> a &amp; b\r\n</x:t></x:si><x:si><x:r><x:t>ri</x:t></x:r><x:r><x:rPr><x:b/></x:rPr>"
        "<x:t>co &#xF1;</x:t></x:r><x:rPh sb=\"0\"><x:t>fon</x:t></x:rPh></x:si><x:si><x:t><![CDATA[<d>]]></x:t></x:si></x:sst>";
    XlsxParts parts;
    parts.sheet = SheetXml(rows);
    parts.sharedStrings = scanned;
    std::string zip = ZipBytes(MakeXlsx(parts));
    ExpectSameReadings(zip, "shared strings");
    SheetCells sheet = ReadXlsxMemory(zip.data(), zip.size());
    const Regional regional = Regional::from(".", "dd/MM/yyyy");
    // CRLF reads as "\n" and "&amp;" as "&". The leading space is kept.
    EXPECT_EQ(sheet.cellText(1, 0, regional), " a & b\n");
    // The runs "ri" and "co ñ" are joined, and the phonetic "fon" is not part of the text.
    EXPECT_EQ(sheet.cellText(1, 1, regional), "rico ñ");
    // CDATA content is taken as it stands, markup characters included.
    EXPECT_EQ(sheet.cellText(1, 2, regional), "<d>");

    // A processing instruction: left to expat, same texts.
    parts.sharedStrings = "<sst><?pi x?><si><t>uno</t></si><si><t>dos</t></si><si><t>tres</t></si></sst>";
    zip = ZipBytes(MakeXlsx(parts));
    // The processing instruction makes the scanner give up on the shared strings.
    EXPECT_THROW(ReadXlsxMemoryWith(zip.data(), zip.size(), {}, SheetParser::Scanner), SheetError);
    ExpectSameReadings(zip, "shared strings left to expat", false);
    EXPECT_EQ(ReadXlsxMemory(zip.data(), zip.size()).cellText(1, 2, regional), "tres");

    // Broken: expat's text, with its line.
    parts.sharedStrings = "<sst>\n<si><t>uno</t></si>\n<si><t>dos</t></sx></sst>";
    zip = ZipBytes(MakeXlsx(parts));
    std::string expatError, automaticError;
    try { ReadXlsxMemoryWith(zip.data(), zip.size(), {}, SheetParser::Expat); } catch (const SheetError& e) { expatError = e.what(); }
    try { ReadXlsxMemory(zip.data(), zip.size()); } catch (const SheetError& e) { automaticError = e.what(); }
    EXPECT_NE(expatError.find("línea 3"), std::string::npos) << expatError;
    EXPECT_TRUE(SameFailure(automaticError, expatError)) << automaticError;
    EXPECT_NE(automaticError.find("etiqueta de cierre que no corresponde"), std::string::npos) << automaticError;
}

TEST(ScannerWorkbook, CellErrorsKeepExpatsTextAndLine) {
    XlsxParts parts;
    parts.sheet = SheetXml("\n<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>\n<row r=\"2\"><c r=\"A2\" t=\"s\"><v>9</v></c></row>");
    std::string zip = ZipBytes(MakeXlsx(parts));
    try {
        ReadXlsxMemory(zip.data(), zip.size());
        ADD_FAILURE() << "no failure";
    } catch (const SheetError& e) {
        EXPECT_NE(std::string(e.what()).find("línea 3"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("texto compartido"), std::string::npos) << e.what();
    }
}

// A sheet part of several megabytes, read by the reader in its fast way (inflated on a
// second thread while the scanner parses): it must read, give up and fail exactly as the
// plain reading in one thread does, wherever in the part that happens.
std::string LargeSheetRows(int rows) {
    std::string xml;
    // About 130 bytes per row are reserved ahead.
    xml.reserve(static_cast<size_t>(rows) * 130);
    for (int r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        // Three cells per row: a shared index r % 3 (0 to 2, matching the three items of shared),
        // the number r.25, and an inline text with an entity.
        xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r % 3) + "</v></c><c r=\"B" + n +
               "\"><v>" + n + ".25</v></c><c r=\"C" + n + "\" t=\"inlineStr\"><is><t>texto &amp; " + n +
               "</t></is></c></row>";
    }
    return xml;
}

TEST(ScannerWorkbook, LargePartsReadAndFailAsInOneThread) {
    const std::string rows = LargeSheetRows(40000);
    // 40000 rows come to more than 4 MiB.
    ASSERT_GT(rows.size(), 4u << 20);  // what the reader inflates ahead
    const std::string shared = std::string("<sst xmlns=\"") + kMain + "\"><si><t>a</t></si><si><t>b</t></si><si><t>c</t></si></sst>";
    auto zipOf = [&](const std::string& sheet) {
        XlsxParts parts;
        parts.sheet = sheet;
        parts.sharedStrings = shared;
        return ZipBytes(MakeXlsx(parts));
    };
    auto failure = [](const std::string& zip, SheetParser parser, const ReadLimits& limits = {}) {
        try {
            ReadXlsxMemoryWith(zip.data(), zip.size(), limits, parser);
        } catch (const SheetError& e) {
            return std::string(e.what());
        }
        return std::string();
    };

    const std::string whole = zipOf(SheetXml(rows));
    {
        SheetCells sheet = ReadXlsxMemory(whole.data(), whole.size());
        // Three cells in each of 40000 rows.
        EXPECT_EQ(sheet.cellCount(), 120000u);
        EXPECT_EQ(sheet.cellText(40000, 2, Regional::from(".", "dd/MM/yyyy")), "texto & 40000");
        ExpectSameReadings(whole, "whole");
    }
    // Left to expat near the end of the part, after the scanner took megabytes of it.
    ExpectSameReadings(zipOf(SheetXml(rows + "<?velmora prueba?>")), "instruction at the end", false);

    struct Broken {
        const char* what;
        std::string zip;
        ReadLimits limits;
        std::string expected;  // how the text begins (besides failing as expat alone does)
    };
    ReadLimits small;
    // A 2 MiB bound, below the size of the sheet, so the reading must stop partway.
    small.maxSheetBytes = 2u << 20;
    std::string damaged = whole;
    {
        // The sheet is the package's first entry: damage the middle of its compressed data.
        const auto byte = [&](size_t at) { return static_cast<size_t>(static_cast<unsigned char>(damaged[at])); };
        // In a ZIP local file header, the compressed size is the little-endian 4 bytes at offset
        // 18. The data begins after the 30-byte header, the file name (length at 26) and the extra
        // field (length at 28).
        const size_t compressed = byte(18) | byte(19) << 8 | byte(20) << 16 | byte(21) << 24;
        const size_t data = 30 + (byte(26) | byte(27) << 8) + (byte(28) | byte(29) << 8);
        // More than 1000 compressed bytes, so 64 bytes from the middle stay inside the data.
        ASSERT_GT(compressed, 1000u);
        // XOR with 0x5A changes every one of the 64 bytes.
        for (size_t i = 0; i < 64; ++i) damaged[data + compressed / 2 + i] ^= 0x5A;
    }
    // Three failures at different points: mismatched tags after all the rows, the size bound, and
    // corrupt compressed data.
    const Broken cases[] = {
        {"not well formed near the end", zipOf(SheetXml(rows + "<row><c></row>")), {}, ""},
        {"over the size bound", whole, small, "La parte xl/worksheets/sheet1.xml del libro excede el tamaño admitido"},
        {"damaged compressed data", damaged, {}, "El libro está dañado (parte xl/worksheets/sheet1.xml"},
    };
    for (const Broken& c : cases) {
        const std::string automatic = failure(c.zip, SheetParser::Automatic, c.limits);
        const std::string expat = failure(c.zip, SheetParser::Expat, c.limits);
        // Every case must fail in the automatic reading, with the same failure as expat alone.
        ASSERT_FALSE(automatic.empty()) << c.what;
        EXPECT_TRUE(SameFailure(automatic, expat)) << c.what << ": " << automatic << "\n" << expat;
        // The start of the text is checked only where the case gives one.
        if (!c.expected.empty()) EXPECT_EQ(automatic.substr(0, c.expected.size()), c.expected) << c.what;
    }
}

}  // namespace
