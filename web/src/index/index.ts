// The entry module `index`: starts the page of window "main".
import "../styles/index.css";
import { startPage } from "./start-up";

void startPage();
