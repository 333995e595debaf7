#pragma once
#include "desktop/answer.hpp"

namespace nimbrel::lib {

// The stored revision and document; a stored document that is no longer valid answers
// "invalid-data".
desktop::Answer read_state(desktop::App& app, const desktop::Invoke& call);

// Stores the page's whole clock document when `expected` is still the stored revision; answers
// the new revision with the document as it was sent.
desktop::Answer commit_state(desktop::App& app, const desktop::Invoke& call);

}  // namespace nimbrel::lib
