// A reporter that keeps the warnings of a run, in the order they came, for a test to look at.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "engine/print.h"

namespace warnings {

struct Warning {
    std::string bookTitle;
    std::string message;
    bool operator==(const Warning&) const = default;
};

inline void PrintTo(const Warning& warning, std::ostream* os) {
    *os << "(" << warning.bookTitle << ") " << warning.message;
}

class RecordingReporter : public Reporter {
public:
    void Warn(const std::string& bookTitle, const std::string& message) override {
        warnings.push_back({bookTitle, message});
    }
    std::vector<Warning> warnings;
};

}  // namespace warnings
