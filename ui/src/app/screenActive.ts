// Whether the screen a component belongs to is the one shown. Screens stay mounted once opened,
// so a screen that shows what is in the books reads them again each time it comes into view.
import { createContext, useContext } from "react";

export const ScreenActive = createContext(true);

export function useScreenActive(): boolean {
  return useContext(ScreenActive);
}
