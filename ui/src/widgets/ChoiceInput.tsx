// A text box with type-ahead over a list of names (a combobox): typing narrows the list, arrows
// move, Enter chooses, Esc closes. An optional last entry ("+ Create new ledger…") hands the
// typed text to the caller instead.
import { useEffect, useId, useLayoutEffect, useMemo, useRef, useState } from "react";
import { matchNames } from "../import/rowModel";

export interface ChoiceInputProps {
  label: string; // accessible name
  options: readonly string[];
  initial?: string;
  createLabel?: string;
  onChoose: (name: string) => void;
  onCreate?: (typed: string) => void;
  onHighlight?: (name: string | null) => void;
  autoFocus?: boolean;
  startText?: string | null; // a key that opened an editor, typed into the box
  placeholder?: string;
  visibleLabel?: boolean;
  keepOpen?: boolean; // the list shows whenever the box has focus (grid editors)
  className?: string;
  /** Every change of the text, chosen or not (a form that takes what is typed as it stands). */
  onTextChange?: (text: string) => void;
  /** Keys typed before the box had the focus (a grid editor opening), applied when it gets it. */
  takeTyped?: () => string[];
}

export function ChoiceInput(props: ChoiceInputProps) {
  const { options, createLabel, onCreate } = props;
  const id = useId();
  const [text, setText] = useState(props.startText ?? props.initial ?? "");
  const [open, setOpen] = useState(Boolean(props.keepOpen));
  const [typed, setTyped] = useState(props.startText != null);
  const matches = useMemo(() => matchNames(options, typed ? text : ""), [options, text, typed]);
  const entries = createLabel && onCreate ? [...matches, createLabel] : matches;
  const startAt = () => {
    const i = typed ? 0 : matches.indexOf(props.initial ?? "");
    return i < 0 ? 0 : i;
  };
  const [active, setActive] = useState(startAt);
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLUListElement>(null);
  const [chooseTyped, setChooseTyped] = useState(false);

  useLayoutEffect(() => {
    if (props.autoFocus) {
      inputRef.current?.focus();
      if (props.startText == null) inputRef.current?.select();
    }
  }, [props.autoFocus, props.startText]);

  useEffect(() => {
    const name = entries[active];
    props.onHighlight?.(name !== undefined && name !== createLabel ? name : null);
    listRef.current?.querySelector(`[data-i="${active}"]`)?.scrollIntoView({ block: "nearest" });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active, text]);

  // Typed ahead: characters as if typed into the box (the first replaces the chosen name, which
  // the box selects on opening), Backspace, and Enter choosing the first match once they are in.
  const takeTyped = () => {
    const keys = props.takeTyped?.() ?? [];
    if (keys.length === 0) return;
    let next = typed ? text : "";
    for (const key of keys) {
      if (key === "Enter") setChooseTyped(true);
      else next = key === "Backspace" ? next.slice(0, -1) : next + key;
    }
    setText(next);
    setTyped(true);
    setOpen(true);
    setActive(0);
  };

  useEffect(() => {
    if (!chooseTyped) return;
    setChooseTyped(false);
    choose(active);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [chooseTyped]);

  const choose = (i: number) => {
    const name = entries[i];
    if (name === undefined) return;
    if (name === createLabel && onCreate) onCreate(text.trim());
    else {
      // A grid editor closes with the choice; leave its list alone so nothing else gets highlighted.
      if (!props.keepOpen) {
        setText(name);
        setTyped(false);
        setOpen(false);
      }
      props.onChoose(name);
    }
  };

  // Keys are read on the input itself, before anything around it (a grid) sees them: the keys
  // the list uses go no further.
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      e.stopPropagation();
      setOpen(true);
      const step = e.key === "ArrowDown" ? 1 : -1;
      setActive((a) => Math.max(0, Math.min(entries.length - 1, a + step)));
    } else if (e.key === "Enter") {
      if (open || props.keepOpen) {
        e.preventDefault();
        e.stopPropagation();
        choose(active);
      }
    } else if (e.key === "Escape" && open && !props.keepOpen) {
      e.preventDefault();
      e.stopPropagation();
      setOpen(false);
    }
  };

  const keyHandler = useRef(onKeyDown);
  keyHandler.current = onKeyDown;
  useEffect(() => {
    const input = inputRef.current!;
    const listener = (e: KeyboardEvent) => keyHandler.current(e);
    input.addEventListener("keydown", listener);
    return () => input.removeEventListener("keydown", listener);
  }, []);

  const listId = `${id}-list`;
  const shown = open && entries.length > 0;
  return (
    <div className={`choice ${props.className ?? ""}`}>
      {props.visibleLabel && (
        <label htmlFor={id} className="field-label">
          {props.label}
        </label>
      )}
      <input
        ref={inputRef}
        id={id}
        type="text"
        role="combobox"
        aria-label={props.visibleLabel ? undefined : props.label}
        aria-autocomplete="list"
        aria-expanded={shown}
        aria-controls={listId}
        aria-activedescendant={shown ? `${id}-o${active}` : undefined}
        autoComplete="off"
        spellCheck={false}
        placeholder={props.placeholder}
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          setTyped(true);
          setOpen(true);
          setActive(0);
          props.onTextChange?.(e.target.value);
        }}
        onFocus={() => {
          setOpen(true);
          takeTyped();
        }}
        onBlur={() => {
          if (!props.keepOpen) window.setTimeout(() => setOpen(false), 150);
        }}
      />
      {shown && (
        <ul ref={listRef} id={listId} role="listbox" className="choice-list" aria-label={props.label}>
          {entries.map((name, i) => (
            <li
              key={name + i}
              id={`${id}-o${i}`}
              data-i={i}
              role="option"
              aria-selected={i === active}
              className={`${i === active ? "active" : ""} ${name === createLabel ? "create" : ""}`}
              onMouseDown={(e) => {
                e.preventDefault();
                choose(i);
              }}
              onMouseEnter={() => setActive(i)}
            >
              {name}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
