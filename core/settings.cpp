/*
 * Defines the shared settings record, zero-initialised before any code runs.
 */
#include "core/settings.h"

EngineOptions options;
