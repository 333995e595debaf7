#pragma once
// The record vault: the records database and the encryption of the records document.
#include "logging_service/vault_database.hpp"
#include "logging_service/vault_meta.hpp"
#include "logging_service/vault_seal.hpp"
#include "logging_service/vault_token.hpp"
