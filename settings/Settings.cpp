/*
 * Defines the single TSettings instance, starting from its member defaults.
 */
#include "settings/Settings.h"

TSettings Settings;
