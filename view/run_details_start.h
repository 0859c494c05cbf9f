#pragma once
// What a window's run fixes for its measurement details when it starts: the
// instrument chosen and the window's options.

#include "record/run_details.h"

class CWQDView;

RunDetailsStart RunDetailsStartOf(const CWQDView& view);
