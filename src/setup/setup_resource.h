/* Resource identifiers and texts of setup.exe.  Read by the resource
   compiler (setup.rc) and by C++ (the program and its tests), so it holds
   preprocessor definitions only.  The line feed inside strings 2, 3, 4 and 8
   separates their two lines. */

#ifndef VARNO_SETUP_SETUP_RESOURCE_H_
#define VARNO_SETUP_SETUP_RESOURCE_H_

/* Dialog 100, shown while the installer is expanded, and its controls. */
#define IDD_LOADING 100
#define IDC_LOADING_TEXT 10
#define IDC_LOADING_ICON 100
#define IDI_SETUP 100

/* String table. */
#define IDS_CAPTION 1
#define IDS_DISK_SPACE 2
#define IDS_COPY_FAILED 3
#define IDS_FILES_MISSING 4
#define IDS_NO_MEMORY 5
#define IDS_NO_WORK_AREA 6
#define IDS_CORRUPTED 7
#define IDS_DISK_FULL 8

#define STR_CAPTION "QV Product Installation"
#define STR_DISK_SPACE                                                                   \
  "Install requires at least 500K free in your %s subdirectory (%liK avail).\n"         \
  "Please ensure that this much space is available and re-run Install."
#define STR_COPY_FAILED                                                                  \
  "There was an error copying files to your %s subdirectory.\n"                         \
  "Please contact Technical Support."
#define STR_FILES_MISSING                                                                \
  "Files necessary for installation are missing or corrupted.\n"                        \
  "Please contact Technical Support."
#define STR_NO_MEMORY \
  "There is not enough memory to continue.  Please exit other applications and re-run install."
#define STR_NO_WORK_AREA "Fail to allocate memory for decompression"
#define STR_CORRUPTED "Corrupted file, fail to decompress"
/* Ours: the drive filled up while the installer was expanded.  The drive is
   named twice. */
#define STR_DISK_FULL                                                                    \
  "Drive %s is full: Install could not copy the installation program to your %s "       \
  "subdirectory.\nPlease free some space on drive %s and re-run Install."

#define STR_LOADING_TITLE "Install"
#define STR_LOADING_TEXT "\n\nLoading ZI Zivirarad...\n\nInstaller Version 2.10"

#endif /* VARNO_SETUP_SETUP_RESOURCE_H_ */
