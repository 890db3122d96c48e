// When the program was built, as the compiler stamps it: the date ("Mmm dd
// yyyy") and the time ("hh:mm:ss"). The simple text menus log it and show
// it in their titles, so a tester can tell which build runs.
#pragma once

const char* SimpleMenuBuildDate();
const char* SimpleMenuBuildTime();
