#pragma once

#include <string>
#include <vector>

#include "harness/study_axes.h"
#include "programs/option_grammar.h"
#include "programs/setting_trials.h"

// --vary NAME=VALUES, given once per axis, names a variable of the OpenMP
// runtime and the values a study measures every cell under.
//
// Values are separated by ';', not ',': a value of the runtime may itself hold
// commas (OMP_SCHEDULE=dynamic,4, OMP_PLACES={0,1},{2,3}), and no value of
// OMP_SCHEDULE, OMP_PROC_BIND, OMP_PLACES or OMP_WAIT_POLICY holds a ';'. A
// shell takes ';' for the end of a command, so the argument is quoted:
//   --vary 'OMP_SCHEDULE=static;dynamic,4'
// The same NAME given again adds its values to the axis, for a value that
// does hold a ';', or for a command line easier to read:
//   --vary OMP_SCHEDULE=static --vary OMP_SCHEDULE=dynamic,4
// The trials `schedule` and `binding` stand alone, without '=' (setting_trials.h).
//
// Refused, as every misuse of a command line: a NAME that is no runtime
// variable (OMP_*, GOMP_*, KMP_*: capitals, digits and '_'), a variable that
// sets the team size (the study's own axis), an empty value, a value given
// twice, a schedule the runtime would not take, an axis of one value (nothing
// to compare), a trial with values, and two axes on one variable (a trial and
// the variable it varies).

// The rule of --vary in a program's option table.
OptionRule varyOptionRule();

// The axes of every --vary given, in the order each axis first appears; the
// trials expand by the facts. Throws UsageError.
StudyAxes studyAxesOf(const std::vector<std::string>& given, const PlacementFacts& facts);
