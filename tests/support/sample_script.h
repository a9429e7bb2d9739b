// The script of a small product that the session, shell and program tests
// install: two required files, two offered components (one also
// required), a keyed subdirectory and a comment.

#ifndef VARNO_TESTS_SUPPORT_SAMPLE_SCRIPT_H_
#define VARNO_TESTS_SUPPORT_SAMPLE_SCRIPT_H_

namespace varno::testing {

inline constexpr const char* kSampleScript = R"([setup]
PACKAGENAME,"Spreadsheet Setup"
CAPTIONNAME,Spreadsheet
APPNAME,Spreadsheet
RELEASESTRING,1.0
COPYRIGHTSTR,"(c) the makers"
[disks]
1,A:\,"Disk 1"
[directories]
0,C:\SHEET
A,\SAMPLES
2,\SHARED
[apps]
0,R,0,,PROG.EXE,,,,100
0,R,0,,HELP.TXT,,,,28
0,D,0,,EXTRA.DAT,,Extras,"Sample sheets and templates",50
0,DR,0,,TOOLS.DAT,,Tools,"Macro tools",10
[comments]
@0
"Welcome to Spreadsheet"
)";

}  // namespace varno::testing

#endif  // VARNO_TESTS_SUPPORT_SAMPLE_SCRIPT_H_
