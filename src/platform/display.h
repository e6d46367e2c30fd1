// Whether the program has a graphical session to show its windows in.
#pragma once

namespace tavrin::platform {

// Connects the toolkit to the display named by the environment, or, where
// windows need no connection, checks that the program's windows can be seen
// (not a service's hidden session). Never parses the command line (the
// program takes no options). Later calls return the first result.
bool OpenGraphicalSession();

// The result of OpenGraphicalSession (false before it was called).
bool HasGraphicalSession();

}  // namespace tavrin::platform
