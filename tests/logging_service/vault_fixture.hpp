#pragma once
// A records database in a fresh application data folder, and a counting random source.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>

#include "fakes/temp_dir.hpp"
#include "logging_service/vault.hpp"

namespace nimbrel::logging_service {

// Fills every draw with one byte value, the next value for the next draw; can be made to fail.
struct CountingRandom {
  std::uint8_t next = 0;
  bool broken = false;

  common::crypto::RandomSource source() {
    return [this](std::span<unsigned char> out) {
      if (broken) return false;
      for (unsigned char& byte : out) byte = next;
      ++next;
      return true;
    };
  }
};

class VaultTest : public ::testing::Test {
 protected:
  std::filesystem::path folder() const { return dir_.path() / "logging"; }
  std::filesystem::path file() const { return folder() / "records.sqlite"; }

  common::sqlite::Database open_ok() {
    auto db = open_vault_database(dir_.path(), random_.source());
    EXPECT_TRUE(db.ok()) << (db.ok() ? "" : common::code_text(db.error()));
    return db.ok() ? std::move(db).value() : common::sqlite::Database();
  }

  testing::TempDir dir_;
  CountingRandom random_;
};

}  // namespace nimbrel::logging_service
