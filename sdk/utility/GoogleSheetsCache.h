#pragma once
// Where configuration tools fetch a node's sheets from (not used by the running game).

#include <optional>
#include <string>
#include <vector>

namespace Lumenor {

struct GoogleSheetsCache {
    std::string url;
    std::optional<std::vector<std::string>> sheetsNames;
    std::optional<std::vector<std::string>> sheetsGuids;
    std::string preferredSheet;

    // The guid at the first index where sheetsNames holds preferredSheet; empty when either
    // list is absent or nothing matches.
    std::string PreferredSheetGuid() const {
        if (!sheetsNames || !sheetsGuids) return {};
        for (std::size_t i = 0; i < sheetsNames->size() && i < sheetsGuids->size(); ++i)
            if ((*sheetsNames)[i] == preferredSheet) return (*sheetsGuids)[i];
        return {};
    }
};

}  // namespace Lumenor
