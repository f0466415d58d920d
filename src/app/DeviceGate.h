#pragma once

// True when the configured camera is attached or the check is off; otherwise shows the
// error box in the user's language and returns false once it is dismissed.
bool CheckDevice();
