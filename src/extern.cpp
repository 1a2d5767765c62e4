// extern: the one instance of the viewer's settings.
#include "extern.h"

Settings gSettings;
