// The grid's cell editor for a ledger or a voucher type: a type-ahead over the company's names.
// A framework-free editor (the grids that use it render their cells without React), with the
// React type-ahead mounted in its popup for as long as the edit lasts.
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import type { ICellEditorComp, ICellEditorParams } from "ag-grid-community";
import { ChoiceInput } from "../widgets/ChoiceInput";

export interface ChoiceEditorParams<TData> {
  options: () => readonly string[];
  createLabel?: string;
  onCreate?: (typed: string, row: TData) => void;
  label: string;
}

/** Keys typed on a cell whose type-ahead is opening, for the box to take when it has the focus. */
export const typedAhead = (() => {
  let keys: string[] = [];
  return {
    /** Keeps a key the box understands (a character, Backspace, Enter); false for any other. */
    keep(e: KeyboardEvent): boolean {
      if (e.type !== "keydown" || e.ctrlKey || e.metaKey || e.altKey) return false;
      if (e.key.length !== 1 && e.key !== "Backspace" && e.key !== "Enter") return false;
      keys.push(e.key);
      e.preventDefault();
      return true;
    },
    take(): string[] {
      const taken = keys;
      keys = [];
      return taken;
    },
    clear() {
      keys = [];
    },
  };
})();

type Params<TData> = ICellEditorParams<TData, string> & ChoiceEditorParams<TData>;

export class ChoiceEditor<TData> implements ICellEditorComp<TData, string> {
  private readonly box = document.createElement("div");
  private root: Root | null = null;
  private value: string | null | undefined;
  private done = false;
  private selectOnFocus = true; // false when a typed key opened the editor: it is the box's text

  init(params: Params<TData>) {
    this.value = params.value;
    this.box.className = "cell-editor";
    const start = params.eventKey && params.eventKey.length === 1 ? params.eventKey : null;
    this.selectOnFocus = start === null;
    const initial = params.value ?? "";
    this.root = createRoot(this.box);
    // Rendered at once, so the popup the grid places has its size.
    flushSync(() =>
      this.root!.render(
        <ChoiceInput
          label={params.label}
          options={params.options()}
          initial={initial}
          startText={start}
          createLabel={params.createLabel}
          keepOpen
          takeTyped={typedAhead.take}
          onHighlight={(name) => (this.value = name ?? params.value)}
          onChoose={(name) => {
            // The grid holds the value at once, so the edit ends in the same keystroke.
            this.value = name;
            if (!this.done) params.stopEditing();
          }}
          onCreate={
            params.onCreate
              ? (typed) => {
                  this.value = params.value;
                  window.setTimeout(() => {
                    params.stopEditing(true);
                    params.onCreate!(typed, params.data);
                  }, 0);
                }
              : undefined
          }
        />,
      ),
    );
  }

  getGui() {
    return this.box;
  }

  getValue() {
    return this.value;
  }

  isPopup() {
    return true;
  }

  // The grid moves focus about while it opens a popup; the box takes it once the popup stands.
  afterGuiAttached() {
    this.focusIn();
  }

  focusIn() {
    const input = this.box.querySelector("input");
    if (!input || document.activeElement === input) return;
    // Selected first: the focus hands the box the keys typed ahead, which replace the name.
    if (this.selectOnFocus) input.select();
    input.focus();
  }

  destroy() {
    this.done = true;
    typedAhead.clear();
    const root = this.root;
    this.root = null;
    // The edit can end inside the type-ahead's own handlers: it goes once they have returned.
    if (root) queueMicrotask(() => root.unmount());
  }
}
