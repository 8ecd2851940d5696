// Enums made from one list of their values, so that the enum and the array of
// every value cannot disagree. A list is a macro taking X and the enum's name
// E, one X(E, name, number) per value:
//
//   #define KELVORIN_RESULTS(X, E) X(E, kDone, 0) X(E, kFailed, -1)
//   enum class Result : int { KELVORIN_RESULTS(KELVORIN_ENUMERATOR, Result) };
//   inline constexpr Result kResults[] = {KELVORIN_RESULTS(KELVORIN_ENUM_VALUE, Result)};
//
// A description switch over such an enum has no default, so that the build
// (-Werror=switch) fails when a value has no words; the tests walk the array
// to check that the words are distinct.
#pragma once

#define KELVORIN_ENUMERATOR(E, name, number) name = number,
#define KELVORIN_ENUM_VALUE(E, name, number) E::name,
