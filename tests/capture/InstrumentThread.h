#pragma once

// A thread that measures or plays for a test runs ahead of the load the test puts on the
// machine: the calling thread asks for real-time scheduling (granted to root; an ordinary
// user's thread stays as it is).
void runAheadOfLoad();
