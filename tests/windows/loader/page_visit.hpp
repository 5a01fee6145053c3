// The page the program opens, played by the fake loader as the web view
// would play it: once the program has navigated, the document is asked for,
// then what it names, then what its stylesheets name, together with the data
// files the page fetches at start; every body is read whole on a reader
// thread of its own; then the calls the test lists are posted from the frames
// it names. Everything the program answered, and what the fakes recorded, is
// written to the report folder; a file "done" comes last.
//
// All of it runs on the program's own UI thread, a step at a time from a
// timer of that thread, so the program's message loop keeps turning between
// the steps as it does under the real web view.
#pragma once

#include <filesystem>

namespace ostrel::fakes::loader {

// Begins waiting for the program's navigation. Call it on the thread that
// created the web view's environment.
void start_page_visit(std::filesystem::path report);

}  // namespace ostrel::fakes::loader
