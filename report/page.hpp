#pragma once
// The report as one HTML page that needs nothing else: its tables written
// here, its plots drawn in the browser by the page's script and plotly.js,
// both inside the page, from the numbers of the report's data.
#include <string>

#include "report/content.hpp"

namespace kaldo::report {

// True when this program was built with the plotting library, which the
// page's plots need.
bool canWriteReports();

// The page of a report.
std::string reportPage(const ReportContent& content);

// The report's data, as the page's script reads it: a JSON object with one
// member a section of the page.
std::string reportData(const ReportContent& content);

}  // namespace kaldo::report
