/*
 * Hands out generator values one GEN_ID call at a time or from reserved blocks. In block mode,
 * next keeps the current block as the range nextValue_ to lastValue_ and calls draw only when that
 * range is used up. Each block size gets its own prepared statement, cached in blockQueries_.
 */
#include "data/fb_internal.h"

namespace velmora::db {

namespace {
// The name is pasted into the SQL text rather than bound, so only a non-empty name made wholly of
// isNameChar characters passes.
std::string generatorQuery(std::string_view generator, int count) {
    bool plainName = !generator.empty() && std::all_of(generator.begin(), generator.end(), isNameChar);
    if (!plainName) throw Error("Nombre de generador inválido: " + std::string(generator));
    return "SELECT GEN_ID(" + std::string(generator) + ", " + std::to_string(count) + ") FROM RDB$DATABASE";
}

constexpr int kFirstBlock = 16;
constexpr int kLargestBlock = 1024;
}  // namespace

Generator::Generator(Attachment& attachment, std::string_view name)
    : attachment_(&attachment), name_(name), query_(std::make_unique<Statement>(attachment, generatorQuery(name, 1))) {
    query_->impl_->readsNoTable = true;
}

Generator::~Generator() = default;

void Generator::reserveInBlocks(bool on) {
    inBlocks_ = on;
    blockSize_ = 0;
    nextValue_ = 0;
    lastValue_ = -1;
}

std::int64_t Generator::next(Transaction& transaction) {
    if (!inBlocks_) return draw(transaction, 1);
    if (nextValue_ > lastValue_) {
        // Block sizes go 16, 128, 1024 and then stay at 1024; reserveInBlocks starts them again at
        // 16.
        blockSize_ = blockSize_ == 0 ? kFirstBlock : std::min(blockSize_ * 8, kLargestBlock);
        lastValue_ = draw(transaction, blockSize_);
        // GEN_ID returns the last value of the block. From 100, a block of 16 returns 116, and
        // this hands out 101 to 116.
        nextValue_ = lastValue_ - blockSize_ + 1;
    }
    return nextValue_++;
}

// The last of `count` fresh values.
std::int64_t Generator::draw(Transaction& transaction, int count) {
    Statement* query = query_.get();
    // A statement is prepared once per block size and reused on later draws of that size.
    if (count != 1) {
        auto known = std::find_if(blockQueries_.begin(), blockQueries_.end(),
                                  [&](const auto& entry) { return entry.first == count; });
        if (known == blockQueries_.end())
            known = blockQueries_.insert(blockQueries_.end(),
                                         {count, std::make_unique<Statement>(*attachment_, generatorQuery(name_, count))});
        known->second->impl_->readsNoTable = true;
        query = known->second.get();
    }
    query->openFirst(transaction);
    std::int64_t value = query->asInt64(std::size_t{0});
    query->close();
    return value;
}

}  // namespace velmora::db
