#pragma once
// open_publication: looks up a source of the research catalogue and opens its DOI through the
// public DOI resolver in the user's browser. Answers null, "denied" or "unavailable".
#include <string_view>

#include "desktop/ports.hpp"
#include "desktop/answer.hpp"

namespace nimbrel::lib {

inline constexpr std::string_view kDoiResolver = "https://doi.org/";

// "10." followed by ASCII letters, digits, "-", ".", "/" and "_" only: nothing that could change
// the meaning of the resolver address reaches the browser.
bool is_safe_doi(std::string_view doi);

// Over the embedded catalogue; the argument is `publicationId`.
desktop::Answer open_publication(desktop::App& app, const desktop::Invoke& call);

// Over the given catalogue text.
desktop::Answer open_publication_in(std::string_view catalog_text, desktop::Opener& opener, std::string_view publication_id);

}  // namespace nimbrel::lib
