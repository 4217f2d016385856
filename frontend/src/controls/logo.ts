import logo from '../images/logo.png'

/** The page address of the logo picture (256 × 256 with transparency). */
export default logo
