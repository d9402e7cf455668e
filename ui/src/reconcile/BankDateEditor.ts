// The grid's editor for a bankers' date: the date is checked as it is typed, against the
// statement's styles and the voucher's own date, with the reason beside the box. Enter keeps a
// date that is not one in the box; leaving the cell drops it. A framework-free editor, as the
// grid's other editors.
import type { ICellEditorComp, ICellEditorParams } from "ag-grid-community";
import { date as displayDate } from "../format/format";
import { checkBankDate, type BankDateCheck } from "./typedDate";

interface Dated {
  date: string; // the voucher's, YYYYMMDD
}

export class BankDateEditor<T extends Dated> implements ICellEditorComp<T, string> {
  private readonly box = document.createElement("div");
  private readonly input = document.createElement("input");
  private readonly reason = document.createElement("p");
  private check: BankDateCheck = { ok: true, date: "" };
  private voucherDate = "";

  init(params: ICellEditorParams<T, string>) {
    this.voucherDate = params.data?.date ?? "";
    this.box.className = "cell-editor date-editor";
    this.input.type = "text";
    this.input.placeholder = "DD-MM-YYYY";
    this.input.setAttribute("aria-label", "Bankers' date");
    this.reason.className = "date-reason";
    this.reason.id = `date-reason-${Math.random().toString(36).slice(2)}`;
    this.reason.setAttribute("role", "status");
    this.input.setAttribute("aria-describedby", this.reason.id);
    const typed = params.eventKey && params.eventKey.length === 1 ? params.eventKey : displayDate(params.value ?? "");
    this.input.value = typed;
    this.input.addEventListener("input", () => this.update());
    this.input.addEventListener("keydown", (e) => {
      // A date that is not one stays in the box with its reason.
      if (e.key === "Enter" && !this.check.ok) {
        e.preventDefault();
        e.stopPropagation();
      }
    });
    this.box.append(this.input, this.reason);
    this.update();
  }

  private update() {
    this.check = checkBankDate(this.input.value, this.voucherDate);
    this.input.setAttribute("aria-invalid", String(!this.check.ok));
    this.reason.textContent = this.check.ok
      ? this.check.date
        ? `${displayDate(this.check.date)}`
        : "Empty: clears the date"
      : this.check.reason;
    this.reason.classList.toggle("bad-text", !this.check.ok);
  }

  getGui() {
    return this.box;
  }

  afterGuiAttached() {
    this.input.focus();
    if (this.input.value.length > 1) this.input.select();
  }

  /** YYYYMMDD, or "" to clear. */
  getValue() {
    return this.check.ok ? this.check.date : undefined;
  }

  isCancelAfterEnd() {
    return !this.check.ok;
  }

  isPopup() {
    return true;
  }
}
