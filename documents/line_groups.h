// The lines of a document sent in groups. Over a network each statement is a round trip;
// a document of thousands of lines would spend its time waiting. A line whose values need
// an answer of the ERP (a price from the discount policies, a last cost) waits with its
// question; the questions of a group go as one EXECUTE BLOCK that returns every answer,
// then the group's lines are queued in their order and sent together.
//
//     ProcedureAnswers policy(connection, {kPolicySql, "GET_DSCTO_ART", inputs, outputs, true});
//     LineGroup group(run.log(), tr, &policy);
//     run.walk(columns, false, [&](const Row& r) {
//         group.row(r.number, [&] {
//             group.log().add(...);                           // held until the rows before are stored
//             group.add(r.number, question, [&](const Answers* a) { ... insert.queue(tr); });
//         });
//     }, group.unstorableRows(), [&] { group.settle(); });
//
// Each line's result and the order of the effects stay those of asking and storing line by
// line: only procedures that write nothing are asked ahead, and a window settles the group
// before a line whose question the group's earlier lines could change. A refused line or a
// failed question names its row, and the log then holds the lines of the rows before it only.
// With batching off (VELMORA_LOTE=0) every line is asked and stored on its own, at once.
#pragma once

#include "data/fb.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmora::documents {

// A value of a question: nothing is NULL.
using QuestionValue = std::variant<std::monostate, std::int64_t, double, db::Date, db::Time>;
using Question = std::vector<QuestionValue>;
// The answers of one line, as numbers, in the order of the wanted outputs; nothing: NULL or
// no row.
using Answers = std::vector<std::optional<double>>;

// A procedure of the ERP that writes nothing, asked about one line or many at once.
class ProcedureAnswers {
public:
    struct Column {
        std::string name;
        std::string type;  // its SQL type, as the procedure declares it
        bool wanted = true;
    };
    struct Shape {
        // The question of one line as the window has always asked it: "EXECUTE PROCEDURE
        // P(:A, ...)" or "SELECT ... FROM P(:A) ..." (its first row), the inputs as :NAME.
        std::string single;
        std::vector<Column> inputs;   // in the order of a question's values
        std::vector<Column> outputs;  // every output of EXECUTE PROCEDURE; the selected columns of SELECT
    };

    ProcedureAnswers(db::Attachment& connection, Shape shape);
    ~ProcedureAnswers();

    // One line's answers, by the single statement.
    Answers one(db::Transaction& transaction, const Question& question);
    // Many lines' answers, in blocks; a db::Error when a block fails.
    std::vector<Answers> many(db::Transaction& transaction, const std::vector<Question>& questions);

private:
    db::Statement& block(std::size_t lines);
    std::string blockText(std::size_t lines) const;

    db::Attachment& connection_;
    Shape shape_;
    bool selects_;
    db::Statement single_;
    std::map<std::size_t, std::unique_ptr<db::Statement>> blocks_;
};

class LineGroup {
public:
    // `answers` may be nullptr for lines that ask nothing.
    LineGroup(LoadLog& log, db::Transaction& transaction, ProcedureAnswers* answers);

    // Handles one row: its log lines are held; a failure settles the group first, so that
    // the rows before it are stored and logged as they would have been.
    void row(int number, const std::function<void()>& handle);
    // The log the rows write into while the group holds their lines.
    LoadLog& log() { return held_; }
    // For DocumentRun::walk: a row with a cell the database cannot hold, logged in its turn.
    std::function<void(const Row&, const std::string&)> unstorableRows();

    // A line: `store` runs once its answers are known (nullptr when it asks nothing), in the
    // order the lines were added. The group settles by itself when it is full.
    void add(int row, std::optional<Question> question, std::function<void(const Answers*)> store);
    // Asks, stores and sends every waiting line, then writes the held log lines.
    void settle();
    bool empty() const { return lines_.empty(); }

private:
    struct Line {
        int row;
        std::optional<Question> question;
        std::function<void(const Answers*)> store;
    };
    void storeLines();
    void release(int beforeRow);
    // The waiting lines forgotten (stored, or gone with a failure), and the held log lines
    // of the rows before `beforeRow` released.
    void dropLines(int beforeRow);

    LoadLog& log_;
    db::Transaction& transaction_;
    LoadLog held_;
    ProcedureAnswers* answers_;
    std::vector<Line> lines_;
    std::size_t questions_ = 0;
};

}  // namespace velmora::documents
