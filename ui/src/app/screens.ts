// The window's screens, in the order of the navigation. A screen is one folder under src/
// with a component; adding one is adding its line here (see ui/README.md).
import type { ComponentType } from "react";
import { ImportScreen } from "../import/ImportScreen";

export interface Screen {
  id: string; // the address: #/id
  label: string; // the navigation's text
  component: ComponentType;
}

export const SCREENS: Screen[] = [
  { id: "import", label: "Send a statement", component: ImportScreen },
];
