/* Resource identifiers of the Vexmor Plurivo Tolva start-up launcher.
   Shared by start.rc (windres) and the C++ sources. */
#ifndef VEXMOR_START_RESOURCE_H
#define VEXMOR_START_RESOURCE_H

#define IDB_BACKGROUND      102
#define IDI_APP             104
#define IDB_PROGRESS_BLOCK  106
/* The maker's picture at twice the size, for display scales above 100 %; optional. */
#define IDB_BACKGROUND_LARGE 108

#endif /* VEXMOR_START_RESOURCE_H */
