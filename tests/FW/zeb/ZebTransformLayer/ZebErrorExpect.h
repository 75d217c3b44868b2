// Asserting framework and core errors by code and key text.
#pragma once

#include "ZebError.h"

#include <gtest/gtest.h>

#include <string>

// The statement must throw a ZebError with `code` whose display text holds
// `text`.
#define EXPECT_ZEB_ERROR(statement, code, text)                                                    \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << "no ZebError from " #statement;                                       \
        } catch (const ZebError& zebError) {                                                       \
            EXPECT_EQ(zebError.getCode(), (code)) << zebError.getText();                           \
            EXPECT_NE(std::string(zebError.getText()).find(text), std::string::npos)               \
                << zebError.getText();                                                             \
        }                                                                                          \
    } while (0)

// The statement must throw a core error (any of the family; a render raises
// copies as plain VxcErrors) with `code` whose display text holds `text`.
#define EXPECT_VXC_ERROR(statement, code, text)                                                    \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << "no VxcError from " #statement;                                       \
        } catch (const VxcError& vxcError) {                                                       \
            EXPECT_EQ(vxcError.getCode(), (code)) << vxcError.getText();                           \
            EXPECT_NE(std::string(vxcError.getText()).find(text), std::string::npos)               \
                << vxcError.getText();                                                             \
        }                                                                                          \
    } while (0)
