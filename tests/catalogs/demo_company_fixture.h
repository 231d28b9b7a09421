// Article tab tests run on a copy of the demo company (its articles, keys, price
// lists, warehouses and levels), made once per test program.
#pragma once

#include "frame/load_log.h"
#include "tests/support/company_fixture.h"

#include <string>
#include <vector>

namespace velmora::test {

const Shown kFinishedBox{"TERMINADO", "EXPORTACION", Icon::Information};
const Shown kExported{"Exportado...", "Quorva", Icon::Information};

}  // namespace velmora::test
