// The check every parser error test makes: the call throws host::ParseError
// at the given position, with a reason containing the given words and
// what() reading "position N: reason".
#ifndef SPARSEMOD_TESTS_HOST_PARSE_ERROR_H
#define SPARSEMOD_TESTS_HOST_PARSE_ERROR_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host.h"

// A row of an error table: the text, the position and words of the reason.
struct ParseCase {
    const char *text;
    std::size_t pos;
    const char *reason_part;
};

inline void expect_parse_error(const std::function<void()> &parse, std::size_t pos, const char *reason_part,
                               const std::string &text) {
    try {
        parse();
        ADD_FAILURE() << "no error for \"" << text << "\"";
    } catch (const host::ParseError &e) {
        EXPECT_EQ(e.position(), pos) << text;
        EXPECT_NE(e.reason().find(reason_part), std::string::npos) << text << ": " << e.reason();
        EXPECT_EQ(std::string(e.what()), "position " + std::to_string(pos) + ": " + e.reason());
    }
}

#endif
