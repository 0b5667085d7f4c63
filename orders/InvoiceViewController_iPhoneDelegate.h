#pragma once

class InvoiceViewController_iPhone;

// Hears that the invoice form closed; optional. The form's isNeedInvoice says whether an invoice is
// wanted; its title and content type are then in the standard user defaults ("invoice_title",
// "invoice_content").
class InvoiceViewController_iPhoneDelegate {
public:
    virtual ~InvoiceViewController_iPhoneDelegate() = default;
    virtual void invoiceViewControllerDidConfirm(InvoiceViewController_iPhone& /*controller*/) {}
};
