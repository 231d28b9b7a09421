// Keys from a generator, one draw at a time or reserved in blocks.
//
//     db::Generator ids(company, "ID_CATALOGOS");
//     ids.reserveInBlocks(true);          // many new rows: one round trip per block
//     insert.set("PAIS_ID", ids.next(tr)).queue(tr);
#pragma once

#include "data/statement.h"

namespace velmora::db {

// Draws keys from a generator (ID_CATALOGOS, ID_DOCTOS ...); prepared once.
//
// Over a network each draw is a round trip. A load that creates many rows reserves values
// in blocks instead: GEN_ID(name, n) takes n fresh values at once and they are handed out
// one by one. Values of a block left unused are a gap in the keys, as after any rollback.
class Generator {
public:
    Generator(Attachment& attachment, std::string_view name);
    ~Generator();
    std::int64_t next(Transaction& transaction);

    // True: values come from blocks, growing from 16 to 128 and 1024 values as the run draws more.
    // False: one value per draw again; what is left of the current block is dropped.
    void reserveInBlocks(bool on);

private:
    std::int64_t draw(Transaction& transaction, int count);

    Attachment* attachment_;
    std::string name_;
    std::unique_ptr<Statement> query_;
    std::vector<std::pair<int, std::unique_ptr<Statement>>> blockQueries_;
    bool inBlocks_ = false;
    int blockSize_ = 0;
    std::int64_t nextValue_ = 0, lastValue_ = -1;  // the current block, empty when next > last
};

}  // namespace velmora::db
