// SPDX-License-Identifier: MIT
#pragma once
// Tables of cases (TEST_P over ValuesIn): each case is a struct whose `label` or `name` says what
// it is. The test log names a case by it instead of dumping its bytes, and so do the instances'
// names. In a test file's namespace of cases:
//
//   using support::PrintTo;
//   ...
//   INSTANTIATE_TEST_SUITE_P(Lines, DoorUsageError, ::testing::ValuesIn(usage_cases),
//                            support::case_name);
//
// The using-declaration lets GoogleTest's printer find PrintTo beside the case types.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace support {

template <typename Case>
concept LabelledCase = requires(const Case& table_case) { std::string_view(table_case.label); };

template <typename Case>
concept NamedCase = LabelledCase<Case> ||
                    requires(const Case& table_case) { std::string_view(table_case.name); };

// A case's label; its name where it has no label (a case may have a `name` of another meaning
// beside its label, such as a caller's name).
template <NamedCase Case>
std::string_view case_name_of(const Case& table_case) {
    if constexpr (LabelledCase<Case>)
        return table_case.label;
    else
        return table_case.name;
}

template <NamedCase Case>
void PrintTo(const Case& table_case, std::ostream* out) {
    *out << case_name_of(table_case);
}

// The name generator of INSTANTIATE_TEST_SUITE_P.
struct CaseName {
    template <NamedCase Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(case_name_of(info.param));
    }
};
inline constexpr CaseName case_name{};

}  // namespace support
