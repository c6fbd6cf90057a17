#pragma once

// The name of the page in a results directory, and in a study of settings
// the name of the study's page and of each setting's.
inline constexpr const char* resultsPageName = "index.html";
