/*
 * Joins FileOperationsParts to a gtest fixture, giving every test fresh parts.
 */
#pragma once
#include <gtest/gtest.h>

#include "support/file_operations_parts.h"

namespace bl::test {

struct FileOperationsTest : ::testing::Test, FileOperationsParts {};

}  // namespace bl::test
