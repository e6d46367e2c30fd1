// The handlers an object of the stand-in holds for its events, by event
// name, as add_ and remove_ leave them; raising an event calls each handler
// held when it began.
#pragma once

#include <windows.h>
// After windows.h:
#include <unknwn.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "com_object.h"

namespace tavrin::standin {

class EventHandlers {
 public:
  // The token may be null: the host then keeps none (and can never remove
  // the handler).
  template <class Handler>
  HRESULT Add(const char* event, Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr) return E_INVALIDARG;
    const std::int64_t value = next_token_++;
    entries_.push_back({event, value, Share<IUnknown>(handler)});
    if (token != nullptr) token->value = value;
    return S_OK;
  }

  HRESULT Remove(const char* event, EventRegistrationToken token) {
    std::erase_if(entries_, [&](const Entry& entry) {
      return entry.event == event && entry.token == token.value;
    });
    return S_OK;
  }

  // Calls invoke(handler) for every handler of event; how many were called.
  template <class Handler, class Invoke>
  int Raise(const char* event, Invoke invoke) const {
    std::vector<ComPtr<IUnknown>> handlers;
    for (const Entry& entry : entries_) {
      if (entry.event == event) handlers.push_back(Share(entry.handler.get()));
    }
    // Stored from a Handler*: the object is one.
    for (const ComPtr<IUnknown>& handler : handlers) {
      invoke(static_cast<Handler*>(handler.get()));
    }
    return static_cast<int>(handlers.size());
  }

  // The event of each handler held, prefix put before it.
  std::vector<std::string> Names(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const Entry& entry : entries_) names.push_back(prefix + entry.event);
    return names;
  }

  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    std::string event;
    std::int64_t token = 0;
    ComPtr<IUnknown> handler;
  };
  std::vector<Entry> entries_;
  std::int64_t next_token_ = 1;
};

}  // namespace tavrin::standin
