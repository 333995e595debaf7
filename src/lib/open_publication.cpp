/*
 * Resolves a publication id to its DOI in the catalogue JSON and opens that DOI, appended to the
 * resolver address, through the opener port. open_publication reads the publicationId argument and
 * passes the embedded catalogue text to open_publication_in. That function walks from the
 * catalogue to "sources", then to the id, then to "doi". It answers denied when any step is
 * missing or the DOI fails is_safe_doi, and unavailable when the catalogue does not parse or the
 * opener refuses.
 */
#include "lib/open_publication.hpp"

#include <string>

#include "desktop/arguments.hpp"
#include "lib/catalog/evidence_catalog.hpp"

namespace nimbrel::lib {
namespace {

using common::Json;

bool allowed_doi_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '/' || c == '_';
}

// The member `key` of an object, or null when the value is no object or lacks it.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

bool is_safe_doi(std::string_view doi) {
  // The prefix is checked before the bytes are scanned: "10.1000/x" passes, while "10" and
  // "11.5/x" fail here.
  if (doi.size() < 3 || doi.substr(0, 3) != "10.") return false;
  for (char c : doi) {
    if (!allowed_doi_byte(c)) return false;
  }
  return true;
}

desktop::Answer open_publication_in(std::string_view catalog_text, desktop::Opener& opener, std::string_view publication_id) {
  auto catalog = common::read_json(catalog_text);
  if (!catalog) return common::fail(common::Code::unavailable);
  const Json* sources = member(*catalog, "sources");
  // Each lookup is guarded, so a catalogue without "sources", or one whose sources is no object,
  // falls through to null and is answered as denied below rather than unavailable.
  const Json* source = sources ? member(*sources, publication_id) : nullptr;
  const Json* doi = source ? member(*source, "doi") : nullptr;
  if (!doi || !doi->is_string()) return common::fail(common::Code::denied);
  const auto& text = doi->get_ref<const std::string&>();
  if (!is_safe_doi(text)) return common::fail(common::Code::denied);
  // The DOI is appended raw, with no escaping; the byte check above keeps "?", "#", "%" and spaces
  // out of it.
  if (!opener.open_url(std::string(kDoiResolver) + text)) return common::fail(common::Code::unavailable);
  return desktop::JsonText{"null"};
}

desktop::Answer open_publication(desktop::App& app, const desktop::Invoke& call) {
  auto publication_id = desktop::string_arg(call, "publicationId");
  if (!publication_id) return common::fail(publication_id.error());
  return open_publication_in(evidence_catalog_text(), app.opener, *publication_id);
}

}  // namespace nimbrel::lib
