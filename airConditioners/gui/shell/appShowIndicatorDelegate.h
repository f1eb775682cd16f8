#pragma once

// How a page asks its host screen for the wait overlay. Every operation is optional: an
// implementer lists the ones it answers in answeredOperations().
class appShowIndicatorDelegate {
public:
    enum Operation : unsigned {
        OnCancelClicked = 1u << 0,
        Cancel = 1u << 1,
        ShowIndicator = 1u << 2,
        HideIndicator = 1u << 3,
        IsIndicatorHidden = 1u << 4,
    };

    virtual ~appShowIndicatorDelegate() = default;
    virtual unsigned answeredOperations() const { return 0; }
    bool answers(Operation operation) const { return (answeredOperations() & operation) != 0; }

    virtual void onCancelClicked() {}
    virtual void cancel() {}
    virtual void showIndicator() {}
    virtual void hideIndicator() {}
    virtual bool isIndicatorHidden() { return true; }
};
