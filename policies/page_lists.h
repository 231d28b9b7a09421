// The lists the policy pages choose from: price lists (fdPreciosEmpresa) and article
// discount policies (fdPoliticaArt), both read whole with NOMBRE null.
#pragma once

#include "data/tdm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::policies {

struct ListEntry {
    std::int64_t id = 0;
    std::string name;
};

// Every price list, in the policy transaction (the pages restart it before reading).
std::vector<ListEntry> priceLists(Tdm& dm);
// Every article discount policy, in the policy transaction.
std::vector<ListEntry> articlePolicies(Tdm& dm);

// The entry of exactly that name (the first of several), for a choice made by name.
std::optional<std::int64_t> idOf(const std::vector<ListEntry>& entries, const std::string& name);

}  // namespace velmora::policies
