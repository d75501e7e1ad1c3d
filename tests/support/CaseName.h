#pragma once

#include <gtest/gtest.h>

#include <string>

namespace support {

// Names each case of a parameterised test after the `name` member of its parameter, so that the
// test list shows what a case is about instead of a dump of its bytes. Names may hold only
// letters, digits and underscores, and must differ within a table.
struct CaseName {
    template <class Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const {
        return info.param.name;
    }
};

}  // namespace support
