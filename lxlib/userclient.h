#pragma once

#include "lxlib_global.h"

#include <QString>

// The build number of a version text: its fourth word, words being separated by blanks and
// dots (empty words skipped); -1 when there is no fourth word or it is not a number.
LXLIB_EXPORT int BuildNumber(const QString &version);

// The folder of the user's own copies of the client, with a trailing separator:
// $VELMOR_CLIENT_DIR, else $XDG_DATA_HOME/velmor/client/ (~/.local/share/velmor/client/).
// A packaged client is not writable by its users, so an update installs each build there, in a
// folder named after its version, with the user's own rights.
LXLIB_EXPORT QString UserClientDir();
