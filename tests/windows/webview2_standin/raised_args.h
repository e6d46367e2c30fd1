// What every event's arguments share: the event is over once its handlers
// returned without a deferral, or once each deferral they took completed;
// the host's changes after that are noted and lost, as the runtime reads
// the arguments only until then. The test reads what the host left.
#pragma once

#include <windows.h>
// After windows.h:
#include <WebView2.h>

#include <string>

#include "com_object.h"
#include "standin_control.h"

namespace tavrin::standin {

class RaisedArgs {
 public:
  virtual ~RaisedArgs() = default;

  // What the host left on the arguments.
  virtual void Read(Outcome& outcome) const = 0;

  // The handlers returned.
  void HandlersReturned() {
    handlers_returned_ = true;
    if (deferrals_taken_ == 0) over_ = true;
  }
  bool DeferralTaken() const { return deferrals_taken_ > 0; }
  bool DeferralsCompleted() const {
    return deferrals_taken_ > 0 && deferrals_completed_ == deferrals_taken_;
  }
  void DeferralCompleted() {
    ++deferrals_completed_;
    if (DeferralsCompleted() && handlers_returned_) over_ = true;
  }

 protected:
  // A deferral of these arguments; object is their own COM identity, kept
  // alive by it.
  HRESULT GiveDeferral(IUnknown* object, ICoreWebView2Deferral** deferral);
  // Whether the host may still change the arguments; a change too late is
  // noted as a call (what) and dropped.
  bool MayChange(const std::string& what) const;
  void ReadDeferral(Outcome& outcome) const {
    outcome.deferralTaken = DeferralTaken();
    outcome.deferralCompleted = DeferralsCompleted();
  }

 private:
  int deferrals_taken_ = 0;
  int deferrals_completed_ = 0;
  bool handlers_returned_ = false;
  bool over_ = false;
};

class Deferral final : public ComObject<ICoreWebView2Deferral> {
 public:
  Deferral(ComPtr<IUnknown> keep, RaisedArgs* args) : keep_(std::move(keep)), args_(args) {}
  HRESULT STDMETHODCALLTYPE Complete() override;

 private:
  ComPtr<IUnknown> keep_;
  RaisedArgs* args_;
  bool completed_ = false;
};

}  // namespace tavrin::standin
