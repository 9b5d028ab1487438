/*
 * Defines the two process-wide records, all zero at program start.
 */
#include "core/settings.h"

EngineOptions options;
DriverState driver;
