#pragma once
// The research catalogue as embedded at build time: the same bytes as the file the page bundles.
#include <string_view>

namespace nimbrel::lib {

// The catalogue's JSON text, exactly as in web/src/research/evidence-catalog.json.
std::string_view evidence_catalog_text();

}  // namespace nimbrel::lib
