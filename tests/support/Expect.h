// Expecting an error: the statement throws an exception of the type given
// whose message is the one the user would read.
#pragma once

#include <gtest/gtest.h>

#include <string>

template <typename Exception, typename Body>
void ExpectThrowWithMessage(Body&& body, const std::string& message, const char* file, int line) {
  try {
    body();
  } catch (const Exception& e) {
    if (std::string(e.what()) != message)
      ADD_FAILURE_AT(file, line) << "message: " << e.what() << "\nexpected: " << message;
    return;
  }
  ADD_FAILURE_AT(file, line) << "no error; expected: " << message;
}

#define EXPECT_THROW_WITH_MESSAGE(statement, exception, message) \
  ExpectThrowWithMessage<exception>([&] { statement; }, (message), __FILE__, __LINE__)
