// An owned reference to a GObject (a widget's extra reference, a layout, a
// bus connection), dropped when its owner goes.
#pragma once

#include <glib-object.h>

#include "platform/unique_handle.h"

namespace tavrin::platform {

template <class T>
using GObjectPtr = UniquePtr<T, g_object_unref>;

}  // namespace tavrin::platform
