/* Resource identifiers of the Vexmor Plurivo Tolva start-up launcher.
   Shared by start.rc (windres) and the C++ sources. */
#ifndef VEXMOR_START_RESOURCE_H
#define VEXMOR_START_RESOURCE_H

#define IDB_BACKGROUND      102
#define IDI_APP             104
#define IDB_PROGRESS_BLOCK  106
/* The maker's picture at twice the size, for display scales above 100 %; optional. */
#define IDB_BACKGROUND_LARGE 108

/* The splash's title, the name of its taskbar button: the maker's product where the build is
   given one (TOLVA_PRODUCT), else the kit's. */
#define IDS_SPLASH_TITLE    1
/* The kit's product name, where no brand names another. */
#define KIT_PRODUCT_NAME    "Vexmor Plurivo Tolva"

#endif /* VEXMOR_START_RESOURCE_H */
