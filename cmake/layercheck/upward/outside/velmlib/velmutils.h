#pragma once
// A VelmLib header that reaches up into the data module.
#include <velmdm/tdm.h>
