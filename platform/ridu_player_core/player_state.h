#pragma once

// Transport state of a player. The values are bit flags so that callers can test several at once.
enum PlayerState : int { Stopped = 1, Playing = 2, Paused = 4 };
